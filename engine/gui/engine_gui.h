// The engine's visible side: status lights, the light controller and the "Select Port" dialog.
#pragma once

// Makes the engine's components storable in forms (the port, the lights, the light controller)
// and installs the "Select Port" dialog as the port prompt. A program calls it once before it
// creates its forms; calling it again does nothing.
void InitializeEngineGui();

// The stored properties of the engine's components (part of InitializeEngineGui).
void RegisterEngineClasses();
