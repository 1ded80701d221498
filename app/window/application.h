// The application object: runs the main window modally until the operator closes it.
#pragma once

#include <string>
#include <vector>

class CTXK461MPApp {
public:
    // arguments: the program path, then the command line's arguments. Returns false: the program
    // ends when the window has closed.
    bool InitInstance(std::vector<std::string> arguments);
};
