#include "platform/qt/qt_text.h"

#include <QStringDecoder>

QString qtText(const std::string& text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (!utf8.hasError()) return decoded;
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string textBytes(const QString& text, std::size_t maxBytes) {
  std::string bytes = text.toStdString();
  if (bytes.size() <= maxBytes) return bytes;
  // Continuation bytes (10xxxxxx) never start a character.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  bytes.resize(end);
  return bytes;
}
