#ifndef EDITOR_EMERGENCYSAVE_H
#define EDITOR_EMERGENCYSAVE_H

#include <string>
#include <vector>

class TGroup;

// When the program is told to end (SIGTERM, SIGHUP), every modified text of
// the editor windows on the desktop is written beside its file as
// NAME.save (an untitled one as velum.save in the current directory); a
// name already taken gets a number: NAME.save.1, NAME.save.2, ... Where the
// file's directory takes no new file, the text goes to the current
// directory, else to the home directory.
void installEmergencySave();
// Saves the modified texts of the windows in desktop; returns the files
// written.
std::vector<std::string> saveModifiedTexts(TGroup* desktop);

#endif
