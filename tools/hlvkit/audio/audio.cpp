/*
 * Fills the sound part of a data set: it compiles one table of effects and a row of numbered song
 * scores, and stores each result in the chunk slot for its number. The priorities compiled for the
 * FM effects are used again in the stub speaker and digitized chunks. Failures gather in one list
 * while the work goes on, so a broken effect table does not hide a broken song; a non-empty list
 * then ends the process with status 1.
 */
#include "audio/audio.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bytes.h"
#include "halvard.h"

namespace hlv {
namespace {

// Returns false with the target untouched when the file does not open, so the caller must not go
// on with the previous file's text.
bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// The speaker never sounds in this game, but its set is loaded raw and its heads read: one
// silent step with the FM effect's priority.
std::vector<uint8_t> SpeakerChunk(uint16_t priority)
{
    // The first four bytes hold the length 1, low byte first; the last byte put is the silent step
    // itself.
    Bytes head = {1, 0, 0, 0};
    Put16(head, priority);
    Put8(head, 0);
    return head;
}

// The digitized slots are never read; an empty head keeps them well-formed.
std::vector<uint8_t> DigiSlotChunk(uint16_t priority)
{
    Bytes head = {0, 0, 0, 0};
    Put16(head, priority);
    return head;
}

}  // namespace

void AddAudio(DataSet& data, const std::string& assetsDir)
{
    const std::string dir = assetsDir + "/halvard/music/";
    std::vector<std::string> errors;

    std::string text;
    std::array<CompiledEffect, kSoundCount> effects;
    if (!ReadText(dir + "effects.txt", &text))
        errors.push_back(dir + "effects.txt: cannot open the FM effect table");
    else if (CompileEffects(text, dir + "effects.txt", &effects, &errors))
        for (int n = 0; n < kSoundCount; n++) {
            // Sound 5 lands in chunks 86, 5 and 167.
            data.audioChunks[size_t(kFirstFmChunk + n)] = effects[size_t(n)].chunk;
            data.audioChunks[size_t(kFirstSpeakerChunk + n)] = SpeakerChunk(
                effects[size_t(n)].priority);
            data.audioChunks[size_t(kFirstDigiSlot + n)] = DigiSlotChunk(
                effects[size_t(n)].priority);
        }

    for (int song = 0; song < kSongCount; song++) {
        char name[32];
        std::snprintf(name, sizeof name, "song%02d.score", song);
        if (!ReadText(dir + name, &text)) {
            errors.push_back(dir + name + ": cannot open the score of song " +
                             std::to_string(song));
            continue;
        }
        CompiledSong compiled;
        if (CompileScore(text, dir + name, &compiled, &errors))
            data.audioChunks[size_t(kFirstSongChunk + song)] = compiled.chunk;
    }

    if (!errors.empty()) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        std::exit(1);
    }
}

static const ContentStep kAudioStep("audio", 50, &AddAudio);

}  // namespace hlv
