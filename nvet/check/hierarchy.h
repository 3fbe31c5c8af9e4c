// Where in the hierarchy the checker stands: the current zone, net and node,
// what an isolated hub is listed with, the number tables of the duplicate
// checks and the non-dupe host collection.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "nvet/core/tables.h"
#include "nvet/core/types.h"

namespace nvet {

struct Hierarchy {
  // `key` must outlive the hierarchy.
  Hierarchy(const HashKey& key, TableMode mode)
      : ZONES(key, mode), REGIONS(key, mode), HOSTS(key, mode), HUBS(key, mode), NODES(key, mode),
        NODUPE(key, mode) {
    SetHost(std::string_view());
  }
  // The views below point into the hierarchy itself.
  Hierarchy(const Hierarchy&) = delete;
  Hierarchy& operator=(const Hierarchy&) = delete;

  // Changed through SetZone and SetHost only.
  std::string ZONE = "0", HOST;
  // The node number and the sysop of the entry (of the last entry whose
  // fields were taken): views of texts the hierarchy holds, changed through
  // SetNode and SetSysop only.
  std::string_view NODE, SYSOP;
  // What SaveEarlier kept: at a hub, the node and sysop in front of it; at
  // a comment right behind a hub, the hub's.
  std::string_view SAVNODE, SAVSYSOP;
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

  // For the texts below, `readable` (at least the text's size) bytes from
  // its first on may be read.
  void SetNode(std::string_view node, std::size_t readable) {
    node_.Assign(node, readable);
    NODE = node_.view();
    node_readable_ = HeldText::kChunk;
    node_in_line_ = false;
  }
  void SetSysop(std::string_view sysop, std::size_t readable) {
    sysop_.Assign(sysop, readable);
    SYSOP = sysop_.view();
    sysop_readable_ = HeldText::kChunk;
    sysop_in_line_ = false;
  }
  // The same for a text of at most 255 bytes, NODE and SYSOP left views of
  // the line it stands in: the line's bytes must stay in place until
  // KeepLineTexts is called (or the next SetNode, SetSysop).
  void SetNodeInLine(std::string_view node, std::size_t readable) {
    NODE = node;
    node_readable_ = readable;
    node_in_line_ = true;
  }
  void SetSysopInLine(std::string_view sysop, std::size_t readable) {
    SYSOP = sysop;
    sysop_readable_ = readable;
    sysop_in_line_ = true;
  }
  // Copies NODE and SYSOP into the hierarchy where they are views of a line,
  // before its bytes go away.
  void KeepLineTexts() {
    if (node_in_line_) SetNode(NODE, node_readable_);
    if (sysop_in_line_) SetSysop(SYSOP, sysop_readable_);
  }
  // SAVNODE becomes NODE and SAVSYSOP becomes SYSOP.
  void SaveEarlier() {
    saved_node_.Assign(node_in_line_ ? NODE : node_.view(), node_readable_);
    SAVNODE = saved_node_.view();
    saved_sysop_.Assign(sysop_in_line_ ? SYSOP : sysop_.view(), sysop_readable_);
    SAVSYSOP = saved_sysop_.view();
  }

  // The address of NODE, as AddressOf gives it.
  void NodeAddress(HeldText& adr) const {
    adr.Assign(prefix_);
    adr.Append(node_in_line_ ? NODE : node_.view(), node_readable_);
  }
  // What the address of a node starts with: "ZONE:HOST/", or "HOST/" while
  // ZONE is "0".
  std::string_view NetPrefix() const { return prefix_.view(); }

 private:
  HeldText node_, sysop_, saved_node_, saved_sysop_;
  // The bytes from NODE and SYSOP on that may be read: kChunk while they are
  // held in node_ and sysop_, else (views of a line) what the line has.
  std::size_t node_readable_ = HeldText::kChunk, sysop_readable_ = HeldText::kChunk;
  bool node_in_line_ = false, sysop_in_line_ = false;
  HeldText prefix_;
};

// The address of `node`: HOST/node before the first zone, ZONE:HOST/node
// after; at most 255 characters.
void SETADR(const Hierarchy& h, std::string_view node, std::string& adr);

}  // namespace nvet
