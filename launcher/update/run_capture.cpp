// A child process through SDL's process API, read to its end.
#include "launcher/update/run_capture.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrune {

namespace {

// SDL 3.2 has no working-folder property: a shell changes folder and then becomes the program.
// The folder and the arguments reach it as arguments, never as command text.
constexpr char kInFolder[] = "cd -- \"$1\" || exit 127; shift; exec \"$@\"";

}  // namespace

bool run_and_capture(const std::vector<std::string>& args, const std::string& working_folder, std::string& output,
                     int& status) {
    const std::string program = args.empty() ? std::string() : args[0];
    // Through the shell a missing program would only show as its status 127.
    if (!working_folder.empty() && access(program.c_str(), X_OK) != 0) {
        output += "cannot run " + program + ": " + std::strerror(errno);
        return false;
    }
    std::vector<const char*> argv;
    if (!working_folder.empty()) argv = {"/bin/sh", "-c", kInFolder, "sh", working_folder.c_str()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, argv.data());
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDIN_NUMBER, SDL_PROCESS_STDIO_NULL);
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDOUT_NUMBER, SDL_PROCESS_STDIO_APP);
    SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_TO_STDOUT_BOOLEAN, true);
    SDL_Process* process = SDL_CreateProcessWithProperties(props);
    SDL_DestroyProperties(props);
    if (process == nullptr) {
        output += "cannot run " + program + ": " + SDL_GetError();
        return false;
    }
    size_t size = 0;
    status = -1;
    char* text = static_cast<char*>(SDL_ReadProcess(process, &size, &status));
    if (text != nullptr) output.append(text, size);
    SDL_free(text);
    SDL_DestroyProcess(process);
    return true;
}

}  // namespace kestrune
