// Where in the hierarchy the checker stands: the current zone, net and node,
// what the entry before left behind (for isolated hubs), the number tables of
// the duplicate checks and the non-dupe host collection.
#pragma once

#include <string>

#include "nvet/core/tables.h"
#include "nvet/core/types.h"

namespace nvet {

struct Hierarchy {
  // `key` must outlive the hierarchy.
  Hierarchy(const HashKey& key, TableMode mode)
      : ZONES(key, mode), REGIONS(key, mode), HOSTS(key, mode), HUBS(key, mode), NODES(key, mode),
        NODUPE(key, mode) {}

  std::string ZONE = "0", HOST, NODE, SAVNODE;
  // The sysop of the entry and of the entry before.
  std::string SYSOP, SAVSYSOP;
  bool LASTWASHUB = false;
  // The line of the last hub, and of the hub before it.
  Count HUBLINE = 0, SAVHUBLINE = 0;

  NumberTable ZONES, REGIONS, HOSTS, HUBS, NODES;
  NonDupeCollection NODUPE;
};

// The address of `node`: HOST/node before the first zone, ZONE:HOST/node
// after; at most 255 characters.
void SETADR(const Hierarchy& h, const std::string& node, std::string& adr);

}  // namespace nvet
