// The current address of an entry.
#include "nvet/check/check.h"

namespace nvet {

void SETADR(RunState& r) {
  r.ADR.clear();
  if (r.ZONE != "0") {
    r.ADR.append(r.ZONE);
    r.ADR.push_back(':');
  }
  r.ADR.append(r.HOST);
  r.ADR.push_back('/');
  r.ADR.append(r.NODE);
  if (r.ADR.size() > kMaxString) r.ADR.resize(kMaxString);  // a string of 255 characters
}

}  // namespace nvet
