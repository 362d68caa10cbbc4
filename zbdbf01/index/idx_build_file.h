// A new index file written under a temporary name and put in place of the final name only when
// it is whole. The old file, when there is one, first moves aside ("~" as the last character of
// the name), the new one takes the name, and only then does the old one go; a failed rename moves
// it back. So a crash at any point leaves the old file or the new one under the final name, or
// both whole under the working names. A build that does not commit deletes its file.
#pragma once

#include <string>

#include "platform/dos/file.h"

class IdxBuildFile {
 public:
  // Creates (empty) the working file of finalName; raises the create message with its name.
  IdxBuildFile(const std::string& finalName, bool anyNames);
  // Copies the existing final file into the working file first.
  IdxBuildFile(const std::string& finalName, bool anyNames, bool copyExisting);
  ~IdxBuildFile();
  IdxBuildFile(const IdxBuildFile&) = delete;
  IdxBuildFile& operator=(const IdxBuildFile&) = delete;

  dos::Handle handle() const { return handle_; }
  const std::string& workingName() const { return working_; }
  // Closes the working file and gives it the final name. Raises 30042 when the names cannot be
  // exchanged (the old file is then back under its name).
  void commit();

 private:
  void copyFrom(const std::string& name);

  std::string final_;
  std::string working_;
  std::string aside_;
  bool anyNames_;
  dos::Handle handle_ = 0;
  bool committed_ = false;
};

// The name with its last character replaced.
std::string idxWithLastCharacter(std::string name, char c);
