// Data sets for the archive tests, written by the toolkit's writers into a fresh folder that
// becomes the current directory (the readers open their files by bare name).
#pragma once
#include <functional>
#include <string>

#include "bytes.h"
#include "dataset.h"
#include "support/process.h"

// A small data set touching every kind of content: walls, sprites (one of odd encoded size),
// sounds (one across a page boundary, one over 65536 bytes), three levels, pictures with a
// gap, both fonts, tiles, palette, demo, and every audio chunk.
hlv::DataSet SmallDataSet();

class ArchiveDir {
public:
    explicit ArchiveDir(const std::string& tag);
    ~ArchiveDir();
    const std::string& path() const { return dir_.path(); }
    void Write(const std::string& name, const hlv::Bytes& data) const;
    hlv::Bytes Read(const std::string& name) const;
    void WriteDataSet(const hlv::DataSet& data) const;

private:
    TempDir dir_;
    std::string previous_;
};

// Runs `body` in a child with the virtual clock and reports how it ended.
ProcessResult RunReader(const std::function<void()>& body);

// A sanitizer build ends a faulty child with status 1 too: its report tells it apart.
bool SanitizerReported(const ProcessResult& r);

// The child ended through ExitProgram with a message containing `text`, not by a signal or
// a sanitizer report.
::testing::AssertionResult RejectedWith(const ProcessResult& r, const std::string& text);
