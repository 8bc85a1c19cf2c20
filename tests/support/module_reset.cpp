#include "support/module_reset.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "br_agent.h"
#include "br_debug.h"
#include "br_draw.h"
#include "br_enemy.h"
#include "br_game.h"
#include "br_inter.h"
#include "br_main.h"
#include "br_menu.h"
#include "br_play.h"
#include "br_save.h"
#include "br_signon.h"
#include "br_view.h"
#include "br_world.h"
#include "ks_ca.h"
#include "ks_in.h"
#include "ks_pm.h"
#include "ks_sd.h"
#include "ks_us.h"
#include "ks_vh.h"
#include "ks_vl.h"
#include "pl_calls.h"
#include "pl_clock.h"

namespace {

// The variables tests set for SDL and the FM core; each goes back to its value at start.
constexpr const char* kEnvironment[] = {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
                                        "SDL_DISKAUDIODELAY", "DISPLAY", "BRAKMOR_OPL"};

class ModuleReset : public ::testing::EmptyTestEventListener {
public:
    ModuleReset()
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            cwd_ = cwd;
        for (const char* name : kEnvironment) {
            const char* value = std::getenv(name);
            env_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }

    // Called before the result is printed, so a failure here belongs to the test that ends.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        ExpectDefaultCalls();
        ResetModules();
        if (!cwd_.empty() && chdir(cwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << cwd_;
        for (size_t i = 0; i < env_.size(); i++) {
            if (env_[i])
                setenv(kEnvironment[i], env_[i]->c_str(), 1);
            else
                unsetenv(kEnvironment[i]);
        }
    }

private:
    // Every table of calls a test may replace is back at its defaults.
    static void ExpectDefaultCalls()
    {
        const struct {
            const char* name;
            bool isDefault;
        } tables[] = {
            {"savecalls", PL_CallsAreDefault(savecalls, defaultsavecalls)},
            {"agentcalls", PL_CallsAreDefault(agentcalls, defaultagentcalls)},
            {"objectspawns", PL_CallsAreDefault(objectspawns, defaultobjectspawns)},
            {"intersounds", PL_CallsAreDefault(intersounds, defaultintersounds)},
            {"gamesoundcalls", PL_CallsAreDefault(gamesoundcalls, defaultgamesoundcalls)},
            {"exitcalls", PL_CallsAreDefault(exitcalls, defaultexitcalls)},
            {"checkplaykeys", PL_CallsAreDefault(checkplaykeys, defaultcheckplaykeys)},
        };
        for (const auto& t : tables)
            if (!t.isDefault)
                ADD_FAILURE() << t.name << " left replaced after the test";
    }

    static void ResetModules()
    {
        // The shut-down order of the program, then what it leaves to the end of the process.
        US_Close();
        SD_Reset();
        PM_Close();
        IN_Shutdown();
        VW_Shutdown();
        CA_Shutdown();
        SDL_Quit();
        PL_UseRealClock();
        ResetDemos();
        ResetOptions();
        ResetSaveSlots();
        ResetView();
        ResetActors();
        ResetPlayLoop();
        ResetRenderer();
        ResetDebug();
        ResetPlayer();
        ResetWorld();
        ResetLevel();
        ResetPositionalSound();
        ResetIntermission();
        ResetEnemies();
        ResetMenuFramework();
        ResetMainMenus();
        ResetSaveMenus();
        ResetSettingsMenus();
        ResetSignon();
        displayDepthOverride = 0;
    }

    std::string cwd_;
    std::vector<std::optional<std::string>> env_;
};

}  // namespace

void InstallModuleReset()
{
    // Appended after the result printer: listeners hear of a test's end in reverse order.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModuleReset);
}
