// A new index file written under a temporary name and put in place of the final name only when
// it is whole, in one step that keeps the old file under an aside name ("~" as the last character
// of the name) until the change of the table is over (dbf_journal.h), so the final name holds the
// old file or the new one at every moment. A build that does not commit deletes its file.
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
