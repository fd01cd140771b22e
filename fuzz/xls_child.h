// For the targets that reach the XLS reader: FreeXL reads a workbook in a process forked from
// the fuzzer, and a damaged file may still make it fault there. The reader refuses the file
// when that process dies. The fuzzer's own death report (the input written as crash-*, the
// final statistics, from the sanitizer's death callback or the fuzzer's handlers of crash
// signals) belongs to faults of the fuzzer's process, so a forked process drops it and dies
// with the sanitizer's report alone. A fault in the fuzzer's process is reported as ever.
#pragma once

#include <pthread.h>

#include <csignal>
#include <initializer_list>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void));

inline void forgetFuzzerDeathReportInChildren() {
  pthread_atfork(nullptr, nullptr, [] {
    __sanitizer_set_death_callback(nullptr);
    for (const int sig : {SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
  });
}
