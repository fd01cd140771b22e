#include "app/settings.h"

void resetAnalysisSettings(AnalysisSettings& settings) { settings = AnalysisSettings{}; }
