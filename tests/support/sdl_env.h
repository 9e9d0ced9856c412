// A variable of SDL's environment for one scope: the environment SDL_getenv reads and child
// processes of SDL_CreateProcess inherit. The old value comes back at the end.
#pragma once
#include <SDL3/SDL.h>

#include <optional>
#include <string>

class ScopedSdlEnv {
public:
    // A null value unsets the variable.
    ScopedSdlEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = SDL_getenv(name)) old_ = old;
        set(value);
    }
    ScopedSdlEnv(const char* name, const std::string& value) : ScopedSdlEnv(name, value.c_str()) {}
    ScopedSdlEnv(const ScopedSdlEnv&) = delete;
    ScopedSdlEnv& operator=(const ScopedSdlEnv&) = delete;
    ~ScopedSdlEnv() { set(old_ ? old_->c_str() : nullptr); }

    void set(const char* value) {
        if (value) SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name_.c_str(), value, true);
        else SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name_.c_str());
    }
    void set(const std::string& value) { set(value.c_str()); }

private:
    std::string name_;
    std::optional<std::string> old_;
};
