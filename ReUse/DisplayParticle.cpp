/*
 * Defines the empty class's default constructor and destructor out of line.
 */
#include "ReUse/DisplayParticle.h"

CDisplayParticle::CDisplayParticle() = default;
CDisplayParticle::~CDisplayParticle() = default;
