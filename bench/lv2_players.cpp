/*
 * Builds what the LV2 benchmarks share: a world and a scratch folder, each made on first use and
 * kept for later calls, and players stepped by hand through loading a note file.
 */
#include "lv2_players.h"

#include <algorithm>
#include <thread>

#include "bench_host.h"

namespace bench {

Lv2BenchWorld& lv2World() {
    static Lv2BenchWorld world({VARGO_LV2_BUNDLE, VARGO_EMPTY_LV2_BUNDLE});
    return world;
}

std::string lv2ScratchFile(const std::string& name) {
    static host::ScratchFolder folder("lv2-bench");
    return (folder.path() / name).string();
}

std::string lv2NoteFile(int index) {
    const std::string path = lv2ScratchFile("notes" + std::to_string(index) + ".vargo");
    writeNoteFile(path, 1000);
    return path;
}

std::unique_ptr<Lv2BenchInstance> loadedPlayer(Lv2BenchWorld& world, const std::string& noteFile) {
    auto player = std::make_unique<Lv2BenchInstance>(world, playerPluginUri);
    std::fill_n(player->audio("play"), 8192, 1.0f);
    player->setInputEvents("control", {{0, player->patchSetPath(playerNoteFileUri, noteFile)}});
    player->runOnly(0);
    // Emptied before the second run, so that it does not get the patch:Set again.
    player->setInputEvents("control", {});
    while (!player->responseWaiting()) {
        std::this_thread::yield();
    }
    player->deliverResponses();
    player->run(0);
    // The run after the responses may hand the worker more to do, hence a second wait.
    while (!player->workerIdle()) {
        std::this_thread::yield();
    }
    return player;
}

}  // namespace bench
