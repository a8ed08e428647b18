// malvesta-tool: inspects packages as the player reads them and converts result files.

#include "tools/ToolCommands.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Result bytes pass through unchanged: no CR LF translation.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    const int code = malvesta::RunTool(args, std::cin, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
