// Makes Lumaro's stored form readable: the engine's components (and its "Select Port" dialog),
// the data packet with its stored properties, and the form class itself. Safe to call again.
#pragma once

void RegisterLumaroClasses();
