// Program entry.
#include "br_main.h"

int main(int argc, char* argv[])
{
    ParseOptions(argc, argv);
    CheckForEpisodes();
    StartupAll();
    AttractLoop();
    ExitProgram("Demo loop exited???");
}
