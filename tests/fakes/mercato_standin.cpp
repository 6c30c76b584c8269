// Stand-in for the market application "Mercato.exe": records the command line it was started with.
#include "standin_support.h"

int wmain() {
  standin::AppendRecord(standin::BaseRecord("mercato"));
  return 0;
}
