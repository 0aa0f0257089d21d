// The control file named by SIMCAM_CONTROL: the outside world of the simulated camera (plugged in or
// not, button presses, subject distance, flash, frame rate, sensor limits, injected faults).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "simcam/platform.h"
#include "simcam/simcam.h"

ControlFileState Outside;

namespace {

// What was last seen of the file, to notice changes and to tell counters from levels.
struct FileWatch {
    std::wstring path;
    bool exists = false;
    uint64_t size = 0;
    uint64_t written = 0;
    bool everRead = false;
    uint64_t lastPresses = 0;       // button counter as last seen
    bool failFetchesSeen = false;   // fail_fetches was in the file last time
    uint64_t lastFailFetches = 0;
    std::string lastFlash;          // flash_ready text last seen
};
FileWatch Watch;

std::string Trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
        --last;
    return text.substr(first, last - first);
}

// Whole decimal number without sign or junk; false otherwise.
bool ParseUnsigned(const std::string& text, uint64_t* value)
{
    if (text.empty() || text.size() > 18)
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = result;
    return true;
}

bool ParseInt32(const std::string& text, int32_t* value)
{
    uint64_t number = 0;
    if (!ParseUnsigned(text, &number) || number > 0x7fffffffu)
        return false;
    *value = static_cast<int32_t>(number);
    return true;
}

std::map<std::string, std::string> ParseLines(const std::string& content)
{
    std::map<std::string, std::string> keys;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, equals));
        if (!key.empty())
            keys[key] = Trim(line.substr(equals + 1));
    }
    return keys;
}

bool ReadWholeFile(const std::wstring& path, std::string* content)
{
    uint64_t size = 0;
    ReadableFile* file = OpenReadable(path, &size);
    if (!file)
        return false;
    // A control file is a handful of lines; anything beyond 64 KiB is not read.
    std::string buffer(static_cast<size_t>(std::min<uint64_t>(size, 65536)), '\0');
    const bool ok = ReadAt(file, 0, reinterpret_cast<uint8_t*>(&buffer[0]), buffer.size());
    CloseReadable(file);
    if (!ok)
        return false;
    *content = std::move(buffer);
    return true;
}

void ApplyKeys(const std::map<std::string, std::string>& keys)
{
    auto find = [&keys](const char* key) -> const std::string* {
        auto it = keys.find(key);
        return it == keys.end() ? nullptr : &it->second;
    };
    ControlFileState next;
    next.pendingPresses = Outside.pendingPresses;
    next.failFetches = Outside.failFetches;

    if (const std::string* v = find("present"))
        next.present = *v != "0";

    if (const std::string* v = find("button_presses")) {
        uint64_t presses = 0;
        if (ParseUnsigned(*v, &presses)) {
            // A counter: only increases are presses; a lower value sets a new base.
            if (presses > Watch.lastPresses)
                next.pendingPresses += presses - Watch.lastPresses;
            Watch.lastPresses = presses;
        }
    }

    if (const std::string* v = find("distance")) {
        uint64_t mm = 0;
        if (ParseUnsigned(*v, &mm) && mm > 0 && mm <= 10000) {
            next.distanceFixed = true;
            next.distance = static_cast<double>(mm);
        }
    }

    const std::string* flash = find("flash_ready");
    const std::string flashText = flash ? *flash : std::string();
    if (flash) {
        uint64_t after = 0;
        if (flashText == "never") {
            next.flash = FlashNever;
        } else if (flashText.compare(0, 6, "after:") == 0 && ParseUnsigned(flashText.substr(6), &after)) {
            next.flash = FlashAfter;
            next.flashAfter = after;
        }
    }
    if (flashText != Watch.lastFlash)
        Device.flashReads = 0;  // the count of reads starts again with every new flash setting
    Watch.lastFlash = flashText;

    if (const std::string* v = find("fps")) {
        uint64_t fps = 0;
        if (ParseUnsigned(*v, &fps) && fps <= 1000)
            next.fps = static_cast<uint32_t>(fps);
    }

    const char* limitKeys[SensorCount][3] = {
        {"iris_max_res", "iris_max_width", "iris_max_height"},
        {"face_max_res", "face_max_width", "face_max_height"},
    };
    for (int sensor = 0; sensor < SensorCount; ++sensor) {
        int32_t* targets[3] = {&next.maxRes[sensor], &next.maxWidth[sensor], &next.maxHeight[sensor]};
        for (int i = 0; i < 3; ++i) {
            int32_t value = 0;
            if (const std::string* v = find(limitKeys[sensor][i]))
                if (ParseInt32(*v, &value))
                    *targets[i] = value;
        }
    }

    // The next n fetches fail, counted from the moment the value appears or changes; without the
    // key no fetch is made to fail.
    if (const std::string* v = find("fail_fetches")) {
        uint64_t n = 0;
        if (ParseUnsigned(*v, &n) && (!Watch.failFetchesSeen || n != Watch.lastFailFetches)) {
            next.failFetches = n;
            Watch.lastFailFetches = n;
        }
        Watch.failFetchesSeen = true;
    } else {
        next.failFetches = 0;
        Watch.failFetchesSeen = false;
    }

    if (const std::string* v = find("fail_iris"))
        next.failIris = *v == "1";

    if (const std::string* v = find("fail_control")) {
        size_t start = 0;
        while (start <= v->size()) {
            size_t comma = v->find(',', start);
            if (comma == std::string::npos)
                comma = v->size();
            int32_t id = 0;
            if (ParseInt32(Trim(v->substr(start, comma - start)), &id))
                next.failControls.push_back(id);
            start = comma + 1;
        }
    }

    if (const std::string* v = find("playback"))
        next.playback = WideFromUtf8(*v);
    next.playbackChanges = Outside.playbackChanges + (next.playback != Outside.playback ? 1 : 0);

    if (const std::string* v = find("pattern"))
        next.pattern = *v == "1";

    // Unplugging ends the open session for good: only a new DuoOpen gets the camera back.
    if (!next.present && Device.open)
        Device.lost = true;
    Outside = next;
}

}  // namespace

void ApplyControlText(const std::string& content)
{
    ApplyKeys(ParseLines(content));
}

void RefreshControlFile()
{
    const std::wstring name = EnvironmentPath(L"SIMCAM_CONTROL");
    PathState state = QueryPath(name);
    const bool exists = state.exists && !state.folder;
    if (!exists)
        state = PathState{};
    if (Watch.everRead && name == Watch.path && exists == Watch.exists && state.size == Watch.size &&
        state.written == Watch.written)
        return;

    std::string content;
    bool readOk = !exists || ReadWholeFile(name, &content);
    if (!readOk)
        return;  // try again at the next call
    Watch.path = name;
    Watch.exists = exists;
    Watch.size = state.size;
    Watch.written = state.written;
    Watch.everRead = true;
    ApplyControlText(content);
}
