#pragma once
// Window pieces both bulletin screens share.

// The two plain boxes shown for a sheet that another workstation holds.
void MostraBloqueioFolha();
