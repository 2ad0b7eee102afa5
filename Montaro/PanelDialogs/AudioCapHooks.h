// Puts the voice recorder behind the clip bin's "Record voice" command.
#pragma once

void InstallAudioCapHooks();
