#include "service/quick/scene_renderer.h"

#include <gtest/gtest.h>

using namespace orvato;

// The names Mesa and the drivers give OpenGL, as glxinfo prints them.
TEST(SceneRenderer, OpenGlDrawnByTheCpuIsToldByItsName) {
    for (const char *cpu : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa DRI swrast",
                            "Google SwiftShader"})
        EXPECT_TRUE(isSoftwareRasteriser(QString::fromLatin1(cpu))) << cpu;
}

// radeonsi and the VMware driver name the LLVM they compile shaders with, and run on a GPU.
TEST(SceneRenderer, AGpuThatNamesLlvmIsNoSoftwareRasteriser) {
    for (const char *gpu : {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", "SVGA3D; build: RELEASE;  LLVM;",
                            "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce GTX 1650/PCIe/SSE2", "virgl (AMD Radeon)"})
        EXPECT_FALSE(isSoftwareRasteriser(QString::fromLatin1(gpu))) << gpu;
}

TEST(SceneRenderer, NoNameIsNoSoftwareRasteriser) { EXPECT_FALSE(isSoftwareRasteriser(QString())); }
