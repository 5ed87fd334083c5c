/*
 * Puts a device into the church's baseline render, texture-stage and material state, then applies
 * the default view.
 */
#include "scene/scene_device_state.h"

#include "scene/default_view.h"

namespace vm::scene {

int SetUpSceneDeviceState(d3d::Device& d) {
    d.SetRenderState(d3d::RenderState::SrcBlend, d3d::Blend::SrcAlpha);
    d.SetRenderState(d3d::RenderState::DestBlend, d3d::Blend::One);
    // This matters only where a pass enables alpha testing: then texels with alpha 32 of 255 or
    // more are drawn and lower ones are dropped.
    d.SetRenderState(d3d::RenderState::AlphaRef, std::uint32_t{32});
    d.SetRenderState(d3d::RenderState::AlphaFunc, d3d::Cmp::GreaterEqual);
    d.SetTextureStageState(0, d3d::TextureStageState::ColorArg1, d3d::texarg::kTexture);
    d.SetTextureStageState(0, d3d::TextureStageState::ColorArg2, d3d::texarg::kDiffuse);
    d.SetTextureStageState(0, d3d::TextureStageState::ColorOp, d3d::TextureOp::Modulate);
    d.SetTextureStageState(0, d3d::TextureStageState::MinFilter, d3d::TextureFilter::Linear);
    d.SetTextureStageState(0, d3d::TextureStageState::MagFilter, d3d::TextureFilter::Linear);
    d.SetTextureStageState(0, d3d::TextureStageState::AddressU, d3d::TextureAddress::Wrap);
    d.SetTextureStageState(0, d3d::TextureStageState::AddressV, d3d::TextureAddress::Wrap);
    d.SetRenderState(d3d::RenderState::DitherEnable, true);
    d.SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::True);
    d.SetRenderState(d3d::RenderState::Lighting, false);
    d3d::Material white;
    white.Diffuse = white.Ambient = white.Specular = {1, 1, 1, 1};
    white.Power = 50;
    d.SetMaterial(white);
    d.SetTransform(d3d::TransformState::World, d3d::Matrix{});
    // The results of the calls above are not checked; only SetDefaultView's result is returned.
    return SetDefaultView(d);
}

}  // namespace vm::scene
