// Users and administration, add-on tools and keyboard macros: their commands
// installed into the dispatcher.
#pragma once

void InstallUsers();
