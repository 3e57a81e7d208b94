// The host's side of painting: qvGfxHandler paints an area of an environment;
// qvGfxConnect links a drawable object to the environments that show it;
// qvGfxMultiViewObj is the base of objects shown in several environments at once (it keeps
// no table of them: a subclass records what it needs and releases it itself).
#pragma once

#include "lib/core/qvgeometry.h"

class qvGfxEnv;

class qvGfxHandler {
 public:
  virtual void Paint(qvGfxEnv* env, const qvRect& area) = 0;

 protected:
  ~qvGfxHandler() = default;
};

class qvGfxConnect {
 public:
  virtual ~qvGfxConnect() = default;
  virtual void InvalidateArea(qvGfxEnv*, const qvRect&, int) {}
  // Invalidates the area in every environment that shows the object.
  virtual void InvalidateArea(const qvRect& area, int erase) = 0;
  virtual void OnChange(int) {}
};

class qvGfxMultiViewObj {
 public:
  qvGfxMultiViewObj() = default;
  qvGfxMultiViewObj(const qvGfxMultiViewObj&) = default;
  qvGfxMultiViewObj& operator=(const qvGfxMultiViewObj&) = default;
  virtual ~qvGfxMultiViewObj() = default;
  virtual void AddEnv(qvGfxEnv* env) = 0;
  virtual void RemoveEnv(qvGfxEnv* env) = 0;
  virtual void Move(qvGfxEnv* env, const qvRect& area, const qvCoordPair& delta) = 0;
  virtual void Adjust(qvGfxEnv*, const qvRect&, const qvRect&) {}
  virtual void Adjust(qvGfxEnv*) {}
  virtual void OnChange(int) {}
};
