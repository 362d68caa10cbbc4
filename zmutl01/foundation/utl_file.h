// Files with message results: opening with the DOS name checks, temporary names and the PATH
// search, reading and writing at an offset, closing and deleting. Results are 0 or a message id
// of utl_messages.h; names are ANSI.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"

constexpr uint16_t kUtlOpenCreate = 0x01;
constexpr uint16_t kUtlOpenReadWrite = 0x02;
constexpr uint16_t kUtlOpenSearchPath = 0x10;
constexpr uint16_t kUtlOpenExclusive = 0x20;
constexpr uint16_t kUtlOpenTempName = 0x40;         // make a temporary name first
constexpr uint16_t kUtlOpenTempOtherDrive = 0x80;   // ... on another fixed drive

// Opens or creates the file named in the buffer (80 bytes when a temporary name is asked for: the
// name is written there). 0, 1501 (create), 30040 (open) or 30047 (a DOS device name). Names that
// are empty, longer than 79 characters, hold a blank, or break the 8.3 rules are refused.
uint16_t utlOpenFile(char* name, uint16_t flags, dos::Handle* handle);
// Offset -1 means the current position. 0; 1506 when nothing could be written; 30041 when only
// part was written; else the mapped DOS error.
uint16_t utlWriteAt(dos::Handle handle, int32_t offset, const void* buffer, uint16_t count);
// 0 (a short read is no error: the count tells) or the mapped DOS error.
uint16_t utlReadAt(dos::Handle handle, int32_t offset, void* buffer, uint16_t count,
                   uint16_t* done);
// 0 for handle 0 or a good close, else the mapped DOS error.
uint16_t utlCloseFile(dos::Handle handle);
// 0, also when the file does not exist; 1502 for any other failure.
uint16_t utlDeleteFile(const char* name);
// Creates a read/write file that never has a name on disk (readable by its owner only), in the
// folder of temporary names, or on another fixed drive with kUtlOpenTempOtherDrive. Name (80
// bytes) gets a temporary name that no file takes (this process's next number in that folder),
// for messages and for a name the file may be given later. Whatever ends the process, nothing of
// the file stays. 0 or 1501.
uint16_t utlOpenUnnamedFile(char* name, uint16_t flags, dos::Handle* handle);
// A work file: utlOpenUnnamedFile in the folder of temporary names. Never delete it by name: the
// name may belong to another program's file.
uint16_t utlOpenWorkFile(char* name, dos::Handle* handle);
// Closes such a work file, its contents thrown away, without writing anything of it to disk. 0 for handle 0 or a good close, else the mapped DOS error.
uint16_t utlCloseWorkFile(dos::Handle handle);
uint16_t utlDosErrorToMessage(uint16_t dosError);
