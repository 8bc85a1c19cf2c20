// Program entry: built into the program, not the platform library, because it starts the game.
#include "br_main.h"
#include "ks_exit.h"

int main(int argc, char* argv[])
{
    ParseOptions(argc, argv);
    CheckForEpisodes();
    StartupAll();
    AttractLoop();
    ExitProgram("Demo loop exited???");
}
