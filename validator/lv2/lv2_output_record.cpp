/*
 * Compares two recorded runs and turns a record into bytes and back. A comparison goes through the
 * audio and CV samples first and turns to the events only when those agree, so the text it returns
 * names one difference, and an empty text means none was found. Only the frames both runs cover
 * count, so a longer run can be held against a shorter one. Encoding and decoding share one field
 * order and the same integer widths, so a change to either needs the same change in the other.
 */
#include "lv2_host.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace validator::lv2 {

bool OutputRecord::Event::operator==(const Event& other) const {
    return port == other.port && frame == other.frame && type == other.type && body == other.body;
}

std::string OutputRecord::firstDifference(const OutputRecord& other, const PluginInfo& plugin) const {
    // Audio ports first, then CV: the names match the samples only if the record keeps its outputs
    // in this order.
    std::vector<const PortInfo*> outputs = plugin.portsOf(PortKind::Audio, false);
    for (const PortInfo* cv : plugin.portsOf(PortKind::Cv, false)) {
        outputs.push_back(cv);
    }
    for (size_t o = 0; o < audio.size() && o < other.audio.size(); ++o) {
        const std::vector<float>& mine = audio[o];
        const std::vector<float>& theirs = other.audio[o];
        const size_t length =
            std::min({static_cast<size_t>(std::min(frames, other.frames)), mine.size(), theirs.size()});
        for (size_t i = 0; i < length; ++i) {
            // Compares bits, not values: two NaNs with the same bits agree, while 0.0 and -0.0
            // differ.
            if (std::memcmp(&mine[i], &theirs[i], sizeof(float)) != 0) {
                char text[160];
                std::snprintf(text, sizeof text, "output %s, frame %zu: %.9g, then %.9g",
                              o < outputs.size() ? outputs[o]->symbol.c_str() : "?", i, mine[i], theirs[i]);
                return text;
            }
        }
    }
    return firstEventDifference(other);
}

std::string OutputRecord::firstEventDifference(const OutputRecord& other) const {
    const int64_t both = std::min(frames, other.frames);
    // Counts the leading events before the shared end and stops at the first one past it, so it
    // relies on events being in frame order. With runs of 96 and 64 frames, an event at frame 70
    // is left out.
    const auto within = [both](const std::vector<Event>& all) {
        size_t count = 0;
        while (count < all.size() && all[count].frame < both) {
            ++count;
        }
        return count;
    };
    const size_t mine = within(events);
    const size_t theirs = within(other.events);
    for (size_t i = 0; i < mine && i < theirs; ++i) {
        if (!(events[i] == other.events[i])) {
            return "event " + std::to_string(i + 1) + ": " + events[i].type + " at frame " +
                   std::to_string(events[i].frame) + ", then " + other.events[i].type + " at frame " +
                   std::to_string(other.events[i].frame) +
                   (events[i].body == other.events[i].body ? "" : " with other bytes");
        }
    }
    // Reached when the shorter list matches the start of the longer one, so only the counts can
    // still differ.
    if (mine != theirs) {
        return std::to_string(mine) + " events, then " + std::to_string(theirs);
    }
    return "";
}

namespace {

template <typename Value>
void put(std::string& out, const Value& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename Value>
Value take(const std::string& in, size_t& at) {
    Value value{};
    if (at + sizeof value > in.size()) {
        throw std::runtime_error("a record of outputs is cut short");
    }
    // Copied rather than cast, since a value after a text of odd length may sit at an unaligned
    // offset.
    std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

std::string takeBytes(const std::string& in, size_t& at) {
    const auto size = take<uint64_t>(in, at);
    // Subtracting keeps a huge size from wrapping round, as at + size could; take has already left
    // at no further than the end.
    if (size > in.size() - at) {
        throw std::runtime_error("a record of outputs is cut short");
    }
    at += size;
    return in.substr(at - size, size);
}

}  // namespace

// Each run of bytes follows its length in bytes, not in elements: two samples are written as 8,
// then their 8 bytes.
std::string OutputRecord::encode() const {
    std::string out;
    put(out, frames);
    put(out, static_cast<uint64_t>(audio.size()));
    for (const std::vector<float>& samples : audio) {
        put(out, static_cast<uint64_t>(samples.size() * sizeof(float)));
        out.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    }
    put(out, static_cast<uint64_t>(events.size()));
    for (const Event& event : events) {
        put(out, event.port);
        put(out, event.frame);
        put(out, static_cast<uint64_t>(event.type.size()));
        out += event.type;
        put(out, static_cast<uint64_t>(event.body.size()));
        out.append(reinterpret_cast<const char*>(event.body.data()), event.body.size());
    }
    return out;
}

OutputRecord OutputRecord::decode(const std::string& bytes) {
    OutputRecord record;
    size_t at = 0;
    record.frames = take<int64_t>(bytes, at);
    record.audio.resize(take<uint64_t>(bytes, at));
    for (std::vector<float>& samples : record.audio) {
        const std::string data = takeBytes(bytes, at);
        samples.resize(data.size() / sizeof(float));
        std::memcpy(samples.data(), data.data(), samples.size() * sizeof(float));
    }
    const auto count = take<uint64_t>(bytes, at);
    for (uint64_t i = 0; i < count; ++i) {
        Event event;
        event.port = take<uint32_t>(bytes, at);
        event.frame = take<int64_t>(bytes, at);
        event.type = takeBytes(bytes, at);
        const std::string body = takeBytes(bytes, at);
        event.body.assign(body.begin(), body.end());
        record.events.push_back(std::move(event));
    }
    return record;
}

}  // namespace validator::lv2
