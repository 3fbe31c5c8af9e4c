#include "nvet/check/hierarchy.h"

namespace nvet {

void Hierarchy::SetHost(std::string_view host) {
  HOST.assign(host);
  // The prefix is cut to 255 like the address it starts.
  prefix_.Assign(std::string_view(), 0);
  if (ZONE != "0") {
    prefix_.Append(ZONE, ZONE.size());
    prefix_.Append(":", 1);
  }
  prefix_.Append(HOST, HOST.size());
  prefix_.Append("/", 1);
}

void SETADR(const Hierarchy& h, std::string_view node, std::string& adr) {
  adr.assign(h.NetPrefix());
  adr.append(node);
  if (adr.size() > kMaxString) adr.resize(kMaxString);  // a string of 255 characters
}

}  // namespace nvet
