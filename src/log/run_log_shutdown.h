// Process end for the run log: sets the stop flag once (later lines are dropped) and waits up to
// two seconds for the writer to write what is queued and its closing " End..." line.
#pragma once

void StopRunLog();
