// Makes Tarvis's stored form readable: the engine's components (and its "Select Port" dialog), the
// terminal and file send of a side, and the form class itself. Safe to call again.
#pragma once

void RegisterTarvisClasses();
