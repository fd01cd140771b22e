// Interrupt signals during a velmora-batch run (SIGINT, SIGTERM, SIGHUP): caught instead of
// ending the process at once, so that the run can stop after the row it is writing and close
// its files.
#pragma once

// Catches the three signals while it lives; the handlers that were there come back after.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// The first signal caught so far (0: none).
int caughtInterrupt();
