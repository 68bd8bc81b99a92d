# look_render.py -- Blender's side of scripts/look.sh: imports one file into
# an empty scene and renders it.  Arguments after "--": FILE OUT.png WIDTH
# HEIGHT SAMPLES.
import math
import os
import sys

import bpy
import numpy
from mathutils import Vector

# Debian's Blender 3.4 glTF importer still names numpy.bool, which the numpy
# beside it no longer has.
if "bool" not in numpy.__dict__:
    numpy.bool = numpy.bool_

args = sys.argv[sys.argv.index("--") + 1:]
path, output, width, height, samples = args[0], args[1], int(args[2]), int(args[3]), int(args[4])

bpy.ops.wm.read_factory_settings(use_empty=True)
extension = os.path.splitext(path)[1].lower()
importers = {
    ".glb": lambda: bpy.ops.import_scene.gltf(filepath=path),
    ".gltf": lambda: bpy.ops.import_scene.gltf(filepath=path),
    ".obj": lambda: bpy.ops.wm.obj_import(filepath=path),
    ".ply": lambda: bpy.ops.import_mesh.ply(filepath=path),
    ".stl": lambda: bpy.ops.import_mesh.stl(filepath=path),
    ".fbx": lambda: bpy.ops.import_scene.fbx(filepath=path),
    ".dae": lambda: bpy.ops.wm.collada_import(filepath=path),
    ".x3d": lambda: bpy.ops.import_scene.x3d(filepath=path),
}
if extension not in importers:
    sys.exit("look: no importer for " + extension)
importers[extension]()

scene = bpy.context.scene
meshes = [o for o in scene.objects if o.type == "MESH"]
if not meshes:
    sys.exit("look: nothing to see in " + path)
# A material that shows vertex colours where a mesh has them and no
# material of its own (PLY, OBJ with colours).
for o in meshes:
    colours = getattr(o.data, "color_attributes", None)
    if colours and len(colours) > 0 and not o.data.materials:
        material = bpy.data.materials.new("vertex colours")
        material.use_nodes = True
        attribute = material.node_tree.nodes.new("ShaderNodeVertexColor")
        attribute.layer_name = colours[0].name
        bsdf = material.node_tree.nodes["Principled BSDF"]
        material.node_tree.links.new(attribute.outputs["Color"], bsdf.inputs["Base Color"])
        o.data.materials.append(material)

low = Vector((math.inf,) * 3)
high = Vector((-math.inf,) * 3)
for o in meshes:
    for corner in o.bound_box:
        p = o.matrix_world @ Vector(corner)
        low = Vector(map(min, low, p))
        high = Vector(map(max, high, p))
centre = (low + high) / 2
radius = max((high - low).length / 2, 1e-3)

camera_data = bpy.data.cameras.new("look")
camera_data.lens = 50
camera = bpy.data.objects.new("look", camera_data)
scene.collection.objects.link(camera)
# Blender's scene is z-up (the glTF importer turns y-up files so).
direction = Vector((0.55, -0.75, 0.45)).normalized()
camera.location = centre + direction * radius * 3.2
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
camera_data.clip_end = radius * 20
scene.camera = camera

sun_data = bpy.data.lights.new("sun", type="SUN")
sun_data.energy = 3.0
sun = bpy.data.objects.new("sun", sun_data)
sun.rotation_euler = (math.radians(40), math.radians(10), math.radians(30))
scene.collection.objects.link(sun)
world = bpy.data.worlds.new("sky")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.45, 0.47, 0.5, 1)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.8
scene.world = world

scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = samples
scene.cycles.use_denoising = False
scene.render.resolution_x = width
scene.render.resolution_y = height
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "PNG"
scene.render.filepath = output
bpy.ops.render.render(write_still=True)
