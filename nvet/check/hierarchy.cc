#include "nvet/check/hierarchy.h"

namespace nvet {

void SETADR(const Hierarchy& h, const std::string& node, std::string& adr) {
  adr.clear();
  if (h.ZONE != "0") {
    adr.append(h.ZONE);
    adr.push_back(':');
  }
  adr.append(h.HOST);
  adr.push_back('/');
  adr.append(node);
  if (adr.size() > kMaxString) adr.resize(kMaxString);  // a string of 255 characters
}

}  // namespace nvet
