#pragma once
// The number of analog channels as the identity file tells it at start-up: two, or one
// when the "Model:" line of "\Flash\UsrCfg0.txt" contains "19".
int AnalogChannelsFromIdentityFile();
