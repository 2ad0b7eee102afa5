// What the editor's libraries need of each other, installed once at start-up: how the sound
// devices post window messages, how the project model sends them and frees its pictures, and the
// frame renderers that the playback engine draws with.
#pragma once

void InstallEngineServices();

class IModelServices;
// The services through which the editor's project managers read media, recordings and their
// companion data; one object for the life of the program.
IModelServices* EditorModelServices();
