#pragma once
// An OpenGL 3.3 core context with no window at all (EGL surfaceless), for offscreen frames.
#include <string>

namespace td::gl {

// The display of EGL's surfaceless platform, initialised (an EGLDisplay); nullptr with a reason when
// the system has none.
void* InitializeSurfacelessDisplay(std::string& error);

class EglContext {
  public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Creates the context and makes it current; false with a reason when the system has none.
    bool Create(std::string& error);
    void Destroy();

  private:
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace td::gl
