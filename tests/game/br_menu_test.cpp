// The menu music: StartCPMusic over the Halvard songs, with the mixer paused so the test
// drives the music hook itself.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "ks_ca.h"
#include "ks_sd.h"
#include "pl_clock.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

class MenuMusic : public ::testing::Test {
protected:
    TempDir dir{"menu-music"};
    char cwd[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        for (const auto& f : fs::directory_iterator(BRAKMOR_DATA_DIR))
            if (f.is_regular_file())
                fs::copy_file(f.path(), fs::path(dir.path()) / f.path().filename());
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PL_UseVirtualClock(1000);
        optNoWait = true;
        fullscreen = false;
        CheckForEpisodes();
        StartupAll();
        SDL_PauseAudio(1);
    }
    void TearDown() override { (void)!chdir(cwd); }

    static void Mix(int ms)
    {
        std::vector<uint8_t> block(static_cast<size_t>(optSampleRate) * 4 * ms / 1000);
        SD_MixFmOutput(nullptr, block.data(), static_cast<int>(block.size()));
    }
};

TEST_F(MenuMusic, StartsTheSongFromItsBeginningAndReturnsWhereThePreviousMusicStopped)
{
    if (!adlibAvailable)
        GTEST_SKIP() << "no FM chip: the music device stays off";
    ASSERT_EQ(musicDevice, MUSIC_ADLIB) << "the defaults choose FM music when it is there";

    progress.levelnum = 0;
    BeginLevelMusic();
    Mix(3000);
    const int played = StartCPMusic(INTROSONG);
    EXPECT_GT(played, 0) << "three seconds of the level song were played";
    EXPECT_EQ(menusong, INTROSONG);
    EXPECT_TRUE(SD_MusicPlaying());
    EXPECT_NE(audiosegs[STARTMUSIC + INTROSONG], nullptr);

    // Nothing of the intro song has been mixed yet: stopping it reports its start.
    EXPECT_EQ(StartCPMusic(MENUSONG), 0);
    EXPECT_EQ(menusong, MENUSONG);
    Mix(1000);
    EXPECT_GT(StartCPMusic(INTROSONG), 0);
}

}  // namespace
