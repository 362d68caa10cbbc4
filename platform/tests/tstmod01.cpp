// A tiny library for the module tests: two exports in its table, one only in its symbols, and a
// string table and a custom resource registered at load, as every library of the system does.
#include <span>

#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

extern "C" __attribute__((visibility("default"))) int TstAdd(int a, int b) { return a + b; }
extern "C" __attribute__((visibility("default"))) int TSTMUL(int a, int b) { return a * b; }
extern "C" __attribute__((visibility("default"))) int TSTNEG(int a) { return -a; }

namespace {

const win::ExportEntry kExports[] = {
    {"TstAdd", 1, reinterpret_cast<win::FARPROC>(&TstAdd)},
    {"TSTMUL", 2, reinterpret_cast<win::FARPROC>(&TSTMUL)},
};

const win::StringResource kStrings[] = {{100, "Module string"}, {101, "Second"}};

const unsigned char kBlob[] = {1, 2, 3, 4, 5};
const win::CustomResource kResources[] = {{"BLOB", "DATA", kBlob, sizeof kBlob}};

const int kRegistered = [] {
  win::HINSTANCE self = win::ModuleOfAddress(&kRegistered);
  win::RegisterExports(self, kExports);
  win::RegisterStrings(self, kStrings);
  win::RegisterResources(self, kResources);
  return 1;
}();

}  // namespace
