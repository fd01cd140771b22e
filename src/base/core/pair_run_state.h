// The working values of a pair run: the extremes of the kept pairs behind the graph ranges.
#pragma once

struct PairRunState {
  double dataMaxX = 0, dataMaxY = 0, dataMinX = 0, dataMinY = 0;
};
