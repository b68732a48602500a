// The state of an instance: saved and restored through the plug-in's
// state interface with the path features, and kept as text for another
// process.
#include "lv2_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <lv2/atom/atom.h>

#include "effect_watch.h"

namespace validator::lv2 {
namespace {

// Two digits a byte, the high half first: 47 gives "2f". No bytes give an empty text.
std::string hexBytes(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The inverse of hexBytes(). A last digit without a partner is dropped, and std::stoi throws on a
// pair it can read no number from.
std::vector<uint8_t> bytesOfHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

// One line a value: key, type, flags, then the bytes in hex, such as "urn:a urn:b 3 2f00".
// decode() splits at white space, so a key or type must hold none; URIs don't.
std::string SavedState::encode() const {
    std::ostringstream out;
    for (const auto& [key, value] : values) {
        out << key << ' ' << value.type << ' ' << value.flags << ' ' << hexBytes(value.bytes) << '\n';
    }
    return out.str();
}

// Reads lines until one doesn't begin with key, type and flags. An empty text gives an empty
// state, and a key that comes twice keeps its last value.
SavedState SavedState::decode(const std::string& text) {
    SavedState state;
    std::istringstream in(text);
    std::string key, type, hex;
    uint32_t flags = 0;
    while (in >> key >> type >> flags) {
        hex.clear();
        // encode() writes the space even before an empty value. It is taken off here so that the
        // hex pairs line up, and the rest is read with getline because `>>` would skip the line
        // end and take the next line's key for the bytes.
        if (in.peek() == ' ') {
            in.get();
            std::getline(in, hex);
        }
        state.values[key] = Value{type, flags, bytesOfHex(hex)};
    }
    return state;
}

namespace {

// The paths of a state call: within `folder`, and each abstract path that
// mapPath gave the plug-in remembered.
struct StatePaths {
    // Without a slash at its end, since both functions below add one.
    std::string folder;
    std::set<std::string> given;
    // With the folder "/s", "/s/a.wav" becomes "a.wav", while "/sx/a.wav" stays whole because the
    // slash is part of the match. The result is recorded in `given`, which save() checks the saved
    // paths against, and returned as a heap copy for the plug-in to free.
    static char* abstractPath(LV2_State_Map_Path_Handle handle, const char* absolute) {
        const HostWork hostWork;
        auto* self = static_cast<StatePaths*>(handle);
        std::string path = absolute;
        if (path.rfind(self->folder + "/", 0) == 0) {
            path = path.substr(self->folder.size() + 1);
        }
        self->given.insert(path);
        return strdup(path.c_str());
    }
    static char* absolutePath(LV2_State_Map_Path_Handle handle, const char* abstract) {
        const HostWork hostWork;
        const auto* self = static_cast<StatePaths*>(handle);
        // Undoes abstractPath(): "a.wav" becomes "/s/a.wav", and a path that is already absolute
        // passes unchanged.
        const std::string path = abstract[0] == '/' ? std::string(abstract) : self->folder + "/" + abstract;
        return strdup(path.c_str());
    }
};

// The handle behind the store and retrieve callbacks. It owns neither pointer; both must last for
// the whole state call.
struct StateStore {
    Urids* urids;
    SavedState* state;
    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t flags) {
        auto* self = static_cast<StateStore*>(handle);
        const char* keyUri = self->urids->unmap(key);
        const char* typeUri = self->urids->unmap(type);
        if (keyUri == nullptr || typeUri == nullptr) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        const auto* bytes = static_cast<const uint8_t*>(value);
        // Key and type are kept as URIs because a URID is a number that means something only
        // within its own map, and the state must be readable in another process. The bytes are
        // copied, as the plug-in may release its value once this returns. Storing a key again
        // replaces its value.
        self->state->values[keyUri] = SavedState::Value{typeUri, flags, std::vector<uint8_t>(bytes, bytes + size)};
        return LV2_STATE_SUCCESS;
    }
    // The inverse of store(): the type's URI is mapped to a URID again. The pointer returned leads
    // into the state, so it is valid only while that state lives. For an unknown key the outputs
    // are left untouched.
    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                uint32_t* flags) {
        auto* self = static_cast<StateStore*>(handle);
        const char* keyUri = self->urids->unmap(key);
        const auto found = keyUri == nullptr ? self->state->values.end() : self->state->values.find(keyUri);
        if (found == self->state->values.end()) {
            return nullptr;
        }
        *size = found->second.bytes.size();
        *type = self->urids->map(found->second.type.c_str());
        *flags = found->second.flags;
        return found->second.bytes.data();
    }
};

}  // namespace

namespace {

// The features of one save or restore: the paths within `folder`, and the
// instance's makePath and freePath.
struct StateFeatures {
    StateFeatures(const std::string& folder, LV2_State_Make_Path* makePath, LV2_State_Free_Path* freePath)
        : paths{folder, {}},
          mapPath{&paths, &StatePaths::abstractPath, &StatePaths::absolutePath},
          mapPathFeature{LV2_STATE__mapPath, &mapPath},
          makePathFeature{LV2_STATE__makePath, makePath},
          freePathFeature{LV2_STATE__freePath, freePath} {}
    // mapPath and the feature list point at members of this very object, so a copy would point
    // into the original.
    StateFeatures(const StateFeatures&) = delete;
    StateFeatures& operator=(const StateFeatures&) = delete;
    StatePaths paths;
    LV2_State_Map_Path mapPath;
    LV2_Feature mapPathFeature, makePathFeature, freePathFeature;
    // LV2 feature lists end with a null pointer.
    const LV2_Feature* features[4] = {&mapPathFeature, &makePathFeature, &freePathFeature, nullptr};
};

}  // namespace

// Uses state_ without a test, so the instance must have the state interface; checkState() asks
// hasState() first.
SavedState Instance::save(const std::string& folder) {
    SavedState state;
    StateFeatures call(folder, &makePath_, &freePath_);
    StateStore store{&urids_, &state};
    state_->save(lilv_instance_get_handle(instance_), &StateStore::store, &store,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, call.features);
    for (const auto& [key, value] : state.values) {
        if (value.type != LV2_ATOM__Path) {
            continue;
        }
        // The path is the text up to the first zero byte, or all of the bytes if there is none. It
        // must equal a result of abstractPath(); otherwise it is noted as "key = path", and the
        // notes add up over several saves.
        const std::string path(value.bytes.begin(), std::find(value.bytes.begin(), value.bytes.end(), 0));
        if (call.paths.given.count(path) == 0) {
            unmappedPaths_.push_back(key + " = " + path);
        }
    }
    return state;
}

LV2_State_Status Instance::restore(const SavedState& saved, const std::string& folder) {
    // A copy, because StateStore takes a state it may change. It lives until the plug-in's
    // restore() returns, which keeps the pointers from retrieve() valid that long.
    SavedState state = saved;
    StateFeatures call(folder, &makePath_, &freePath_);
    StateStore store{&urids_, &state};
    return state_->restore(lilv_instance_get_handle(instance_), &StateStore::retrieve, &store,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, call.features);
}

}  // namespace validator::lv2
