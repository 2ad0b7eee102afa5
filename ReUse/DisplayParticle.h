// CDisplayParticle: an empty class kept beside the edge filter.
#pragma once

class CDisplayParticle {
 public:
  CDisplayParticle();
  virtual ~CDisplayParticle();
};
