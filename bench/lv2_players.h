// What the LV2 benchmarks share: one lilv world with the bundle and the
// empty plug-in's bundle, note files in a scratch folder, and a player
// with a note file loaded through patch:Set and the worker.
#pragma once

#include <memory>
#include <string>

#include "lv2_bench_host.h"

namespace bench {

constexpr const char* playerPluginUri = "urn:vargo:lv2:player";
constexpr const char* recorderPluginUri = "urn:vargo:lv2:recorder";
constexpr const char* emptyPluginUri = "urn:vargo:bench:empty";
constexpr const char* playerNoteFileUri = "urn:vargo:lv2:player#noteFile";
constexpr const char* recorderNoteFileUri = "urn:vargo:lv2:recorder#noteFile";

Lv2BenchWorld& lv2World();
// Note file `index` of a few, each of 1000 notes.
std::string lv2NoteFile(int index);
// A path in the benchmarks' scratch folder.
std::string lv2ScratchFile(const std::string& name);
// A player (in its own sequence) with PLAY high that has loaded `noteFile`,
// its worker idle.
std::unique_ptr<Lv2BenchInstance> loadedPlayer(Lv2BenchWorld& world, const std::string& noteFile);

}  // namespace bench
