// Where in the hierarchy the checker stands: the current zone, net and node,
// what the entry before left behind (for isolated hubs), the number tables of
// the duplicate checks and the non-dupe host collection.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "nvet/core/tables.h"
#include "nvet/core/types.h"

namespace nvet {

// A text of at most 255 bytes (longer ones cut) held in place, so that
// keeping a field of a line is a short copy and no library call.
class HeldText {
 public:
  static constexpr std::size_t kCapacity = kMaxString;
  // Copies `s`; `readable` (at least s.size()) bytes from s.data() on may
  // be read.
  void Assign(std::string_view s, std::size_t readable) {
    const std::size_t n = s.size() < kCapacity ? s.size() : kCapacity;
    if (n <= kChunk && readable >= kChunk) {
      std::memcpy(text_, s.data(), kChunk);  // a fixed size: a few moves
    } else if (n > 0) {
      std::memcpy(text_, s.data(), n);
    }
    len_ = n;
  }
  std::string_view view() const { return std::string_view(text_, len_); }

 private:
  static constexpr std::size_t kChunk = 32;
  char text_[kCapacity + kChunk];
  std::size_t len_ = 0;
};

struct Hierarchy {
  // `key` must outlive the hierarchy.
  Hierarchy(const HashKey& key, TableMode mode)
      : ZONES(key, mode), REGIONS(key, mode), HOSTS(key, mode), HUBS(key, mode), NODES(key, mode),
        NODUPE(key, mode) {
    SetHost(std::string_view());
  }
  // NODE and the views below point into the hierarchy itself.
  Hierarchy(const Hierarchy&) = delete;
  Hierarchy& operator=(const Hierarchy&) = delete;

  // Changed through SetZone and SetHost only.
  std::string ZONE = "0", HOST;
  // The node number and the sysop of the entry, and of the entry before:
  // views of texts the hierarchy holds, changed through the calls below
  // only, valid until the next of them.
  std::string_view NODE, SAVNODE;
  std::string_view SYSOP, SAVSYSOP;
  bool LASTWASHUB = false;
  // The line of the last hub, and of the hub before it.
  Count HUBLINE = 0, SAVHUBLINE = 0;

  NumberTable ZONES, REGIONS, HOSTS, HUBS, NODES;
  NonDupeCollection NODUPE;

  // A new zone: ZONE and HOST become `zone`.
  void SetZone(std::string_view zone) {
    ZONE.assign(zone);
    SetHost(zone);
  }
  void SetHost(std::string_view host);
  // What the address of a node starts with: "ZONE:HOST/", or "HOST/" while
  // ZONE is "0".
  std::string_view NetPrefix() const { return prefix_; }

  // For the texts below, `readable` (at least the text's size) bytes from
  // its first on may be read.
  // NODE becomes `node`, SAVNODE stays.
  void SetNode(std::string_view node, std::size_t readable) {
    if (node_sav_ == node_now_) node_now_ ^= 1;
    nodes_[node_now_].Assign(node, readable);
    NODE = nodes_[node_now_].view();
  }
  // SAVNODE becomes NODE, NODE becomes `node`.
  void NextNode(std::string_view node, std::size_t readable) {
    node_sav_ = node_now_;
    SAVNODE = NODE;
    node_now_ ^= 1;
    nodes_[node_now_].Assign(node, readable);
    NODE = nodes_[node_now_].view();
  }
  // SAVSYSOP becomes SYSOP, SYSOP becomes `sysop`.
  void NextSysop(std::string_view sysop, std::size_t readable) {
    sysop_sav_ = sysop_now_;
    SAVSYSOP = SYSOP;
    sysop_now_ ^= 1;
    sysops_[sysop_now_].Assign(sysop, readable);
    SYSOP = sysops_[sysop_now_].view();
  }
  // SAVNODE becomes NODE and SAVSYSOP becomes SYSOP.
  void KeepEarlier() {
    node_sav_ = node_now_;
    SAVNODE = NODE;
    sysop_sav_ = sysop_now_;
    SAVSYSOP = SYSOP;
  }

 private:
  // NODE and SAVNODE lie in nodes_[node_now_] and nodes_[node_sav_] (the
  // same when they are equal), SYSOP and SAVSYSOP likewise.
  HeldText nodes_[2], sysops_[2];
  unsigned node_now_ = 0, node_sav_ = 1, sysop_now_ = 0, sysop_sav_ = 1;
  std::string prefix_;
};

// The address of `node`: HOST/node before the first zone, ZONE:HOST/node
// after; at most 255 characters.
void SETADR(const Hierarchy& h, std::string_view node, std::string& adr);

}  // namespace nvet
