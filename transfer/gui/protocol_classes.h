// The stored properties of the text file transfer's component, so that the programs' forms can hold
// it. Apart from transfer/ because it needs the GUI platform's form reader.
#pragma once

// Registers TApdProtocol with the form reader; calling it again does nothing.
void RegisterProtocolClasses();
