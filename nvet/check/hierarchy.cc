#include "nvet/check/hierarchy.h"

namespace nvet {

void Hierarchy::SetHost(std::string_view host) {
  HOST.assign(host);
  prefix_.clear();
  if (ZONE != "0") {
    prefix_.append(ZONE);
    prefix_.push_back(':');
  }
  prefix_.append(HOST);
  prefix_.push_back('/');
}

void SETADR(const Hierarchy& h, std::string_view node, std::string& adr) {
  adr.assign(h.NetPrefix());
  adr.append(node);
  if (adr.size() > kMaxString) adr.resize(kMaxString);  // a string of 255 characters
}

}  // namespace nvet
