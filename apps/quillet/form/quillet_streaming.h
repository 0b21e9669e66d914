// Makes Quillet's stored form readable: the engine's components (with its "Select Port" dialog)
// and the form class itself. Safe to call again.
#pragma once

void RegisterQuilletClasses();
