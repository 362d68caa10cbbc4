// What the query logic needs from the run that owns it: the connection it reads columns through,
// the window that owns its message boxes, the builder's flags, and the two places where it reaches
// the user beyond a message box (the status line and the parameter dialog). The controller fills
// it; tests fill it with a connection of their own and leave the hooks empty.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/user/window.h"
#include "zmutl01/include/zb_cmg.h"

class ParamList;
class OperatorList;
struct ParamItem;

// Builder flags the logic reads (the caller's argument 8).
constexpr uint16_t kBldFlagNoFieldAliases = 0x0001;
constexpr uint16_t kBldFlagNoParameters = 0x0020;
constexpr uint16_t kBldFlagFixedSelectList = 0x0040;

struct QueryEnv {
  CmgConnection* connection = nullptr;
  win::HWND window = nullptr;  // owner of the logic's message boxes
  // The dialect's comparison operators (the parser recognises them); null: none loaded.
  const OperatorList* operators = nullptr;
  uint16_t flags = 0;
  // Status line: an id shows that string (with the hourglass), 0 shows "Ready" again.
  std::function<void(uint16_t id)> status;
  // Opens the parameter dialog on an item of the list (a new one has an empty name until the
  // user names it): 1 OK, 0 Cancel. Without a hook the item stays as made.
  std::function<int(ParamList& list, ParamItem* item, bool newType)> editParameter;

  uint16_t Dialect() const { return connection != nullptr ? connection->dialect : 0; }
  // A file source: the connection has an extension list.
  bool FileSource() const { return connection != nullptr && connection->extensionList != nullptr; }
  char OuterJoinStyle() const { return connection != nullptr ? connection->outerJoinStyle : 0; }
  bool NoParameters() const { return (flags & kBldFlagNoParameters) != 0; }
  void Status(uint16_t id) const {
    if (status) status(id);
  }
};

// Shows the status text of id for the life of the object, "Ready" afterwards.
class StatusScope {
 public:
  StatusScope(const QueryEnv& env, uint16_t id) : env_(env) { env_.Status(id); }
  ~StatusScope() { env_.Status(0); }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;

 private:
  const QueryEnv& env_;
};
