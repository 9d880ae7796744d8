/*
 * Works out a per-user folder from the environment or the account database; it neither creates the
 * folder nor checks that it exists.
 */
#include "basefolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace twinsift {

std::string UserBaseFolder(const char* variable, const char* belowHome)
{
    if (const char* set = std::getenv(variable); set && set[0] == '/')
        return set;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/')
        home = env;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    // Exactly one slash joins the parts: "/home/u" and ".cache" give "/home/u/.cache".
    if (home.empty() || home.back() != '/')
        home += '/';
    return home + belowHome;
}

}  // namespace twinsift
